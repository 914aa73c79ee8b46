#include "ui/field_text.h"
