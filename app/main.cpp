#include "app/shell.h"

int main(int argc, char* argv[]) {
  ivcurve::TApplication application(argc, argv);
  return ivcurve::RunMainWindow();
}
