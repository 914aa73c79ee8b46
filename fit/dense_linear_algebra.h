#pragma once

// The fit's linear algebra: square matrices of a few rows in extended
// precision, the normal equations of a Jacobian summed row by row, a Cholesky solve and the
// eigen-decomposition of a symmetric matrix. Sizes are the fit's parameter
// counts (up to about ten), so plain loops beat anything cleverer.

#include <cstddef>
#include <vector>

namespace ivcurve::dense {

using Real = long double;
using Vector = std::vector<Real>;

// A square matrix, row after row.
class Matrix {
 public:
  explicit Matrix(int size = 0) : size_(size), entries_(static_cast<std::size_t>(size) * size) {}
  int Size() const { return size_; }
  Real& operator()(int row, int column) { return entries_[static_cast<std::size_t>(row) * size_ + column]; }
  Real operator()(int row, int column) const { return entries_[static_cast<std::size_t>(row) * size_ + column]; }

 private:
  int size_;
  std::vector<Real> entries_;
};

// J^T J and J^T r of a Jacobian given one row at a time, in the order of the
// residuals, so that no Jacobian of as many rows as points is ever kept.
// Each sum runs in two halves, even and odd rows: two independent chains of
// additions keep the extended unit busy where one would wait on each add.
// The rows wait in a block of BlockRows, which is then added entry by entry
// with the sums in registers: summed row by row, each extended sum would go
// through memory at every row.
class NormalSums {
 public:
  explicit NormalSums(int columns = 0);
  int Columns() const { return columns_; }
  // Starts over for rows of that many columns, keeping the storage it has.
  void Restart(int columns);
  // The row of dr/dx_j for the next residual r, `Columns()` entries.
  void Add(const double* row, double residual);
  // The sums of every row added.
  void Result(Matrix& curvature, Vector& gradient);

 private:
  // Even, so that each block starts on an even row.
  static constexpr int BlockRows = 64;
  void AddBlock();

  int columns_;
  // Per column j: its entry of J^T r, then (J^T J)(j, k) for k = 0 to j.
  Vector even_, odd_;
  std::vector<double> blockRows_, blockResiduals_;
  int blockCount_ = 0;
};

// Solves a x = b for the symmetric a by Cholesky, b replaced by x. False,
// with b undefined, when a pivot is not above smallestPivot (a not positive
// definite, or to within that margin of singular).
bool SolveCholesky(Matrix a, Vector& b, Real smallestPivot = 0);

// The eigenvalues of a symmetric matrix and its unit eigenvectors, as the
// columns of Vectors: a = V diag(Values) V^T.
struct SymmetricEigen {
  Vector Values;
  Matrix Vectors;
};

// By cyclic Jacobi rotations, which keep tiny eigenvalues accurate relative to
// the largest: the rank test of the fit's intervals relies on that.
SymmetricEigen EigenOfSymmetric(Matrix a);

}  // namespace ivcurve::dense
