/*
 * Builds least-squares normal equations from rows fed one at a time, solves symmetric positive
 * definite systems, and diagonalises symmetric matrices. Rows collect in a block that is folded
 * into two partial sums per matrix entry; reading the result folds in the last partial block, then
 * joins the halves and mirrors the triangle. The solver and the eigenvalue routine work on their
 * own copy of the matrix, so the caller's stays intact.
 */
#include "fit/dense_linear_algebra.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ivcurve::dense {
namespace {

// Each sweep squares the off-diagonal norm once convergence sets in; a few
// dozen reach rounding from any start.
constexpr int JacobiSweeps = 50;
// An off-diagonal entry below this share of the geometric mean of its two
// diagonal entries changes neither eigenvalue beyond rounding, however small
// they are (Demmel and Veselic, SIAM J. Matrix Anal. Appl. 13, 1992): it is
// left, and a sweep that leaves every one ends the iteration.
constexpr Real NegligibleCoupling = std::numeric_limits<Real>::epsilon();

}  // namespace

// One slot per gradient entry plus the lower triangle: 5 columns need 5 + 15 = 5 * 8 / 2 = 20.
NormalSums::NormalSums(int columns)
    : columns_(columns),
      even_(static_cast<std::size_t>(columns) * (columns + 3) / 2),
      odd_(even_.size()),
      blockRows_(static_cast<std::size_t>(BlockRows) * columns),
      blockResiduals_(BlockRows) {}

void NormalSums::Restart(int columns) {
  if (columns != columns_) {
    *this = NormalSums(columns);
    return;
  }
  // The block's old rows can stay: with the count at zero they are overwritten before being read.
  std::fill(even_.begin(), even_.end(), 0);
  std::fill(odd_.begin(), odd_.end(), 0);
  blockCount_ = 0;
}

void NormalSums::Add(const double* row, double residual) {
  std::copy(row, row + columns_, blockRows_.begin() + static_cast<std::ptrdiff_t>(blockCount_) * columns_);
  blockResiduals_[blockCount_] = residual;
  if (++blockCount_ == BlockRows) AddBlock();
}

void NormalSums::AddBlock() {
  const auto add = [&](std::size_t at, const auto& entry) {
    Real even = even_[at], odd = odd_[at];
    int i = 0;
    for (; i + 1 < blockCount_; i += 2) {
      even += entry(i);
      odd += entry(i + 1);
    }
    // An odd count, possible only in the partial block Result flushes, leaves its last row to the
    // even half.
    if (i < blockCount_) even += entry(i);
    even_[at] = even;
    odd_[at] = odd;
  };
  const double* rows = blockRows_.data();
  const int n = columns_;
  // The running index must advance in the same order here and in Result, since nothing else ties a
  // slot to its entry.
  std::size_t at = 0;
  for (int j = 0; j < n; ++j) {
    add(at++, [&](int i) { return static_cast<Real>(rows[i * n + j]) * blockResiduals_[i]; });
    for (int k = 0; k <= j; ++k) add(at++, [&](int i) { return static_cast<Real>(rows[i * n + j]) * rows[i * n + k]; });
  }
  blockCount_ = 0;
}

void NormalSums::Result(Matrix& curvature, Vector& gradient) {
  // The flush empties the block but keeps the sums, so a second call gives the same result.
  AddBlock();
  curvature = Matrix(columns_);
  gradient.assign(columns_, 0);
  std::size_t at = 0;
  const auto sum = [&] {
    const Real total = even_[at] + odd_[at];
    ++at;
    return total;
  };
  for (int j = 0; j < columns_; ++j) {
    gradient[j] = sum();
    for (int k = 0; k <= j; ++k) curvature(j, k) = curvature(k, j) = sum();
  }
}

bool SolveCholesky(Matrix a, Vector& b, Real smallestPivot) {
  const int n = a.Size();
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < j; ++k) a(j, j) -= a(j, k) * a(j, k);
    // Written as a negation so that a NaN pivot is refused too.
    if (!(a(j, j) > smallestPivot)) return false;
    a(j, j) = std::sqrt(a(j, j));
    for (int i = j + 1; i < n; ++i) {
      for (int k = 0; k < j; ++k) a(i, j) -= a(i, k) * a(j, k);
      a(i, j) /= a(j, j);
    }
  }
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < j; ++k) b[j] -= a(j, k) * b[k];
    b[j] /= a(j, j);
  }
  // Back substitution with the transposed factor, hence a(k, j): only the lower triangle holds it.
  for (int j = n; j-- > 0;) {
    for (int k = j + 1; k < n; ++k) b[j] -= a(k, j) * b[k];
    b[j] /= a(j, j);
  }
  return true;
}

SymmetricEigen EigenOfSymmetric(Matrix a) {
  const int n = a.Size();
  SymmetricEigen eigen{Vector(n), Matrix(n)};
  Matrix& v = eigen.Vectors;
  for (int i = 0; i < n; ++i) v(i, i) = 1;
  bool rotated = true;
  for (int sweep = 0; sweep < JacobiSweeps && rotated; ++sweep) {
    rotated = false;
    for (int p = 0; p < n; ++p) {
      for (int q = p + 1; q < n; ++q) {
        // With <=, a zero entry is skipped even beside a zero diagonal, so theta never divides by
        // zero.
        if (std::fabs(a(p, q)) <= NegligibleCoupling * std::sqrt(std::fabs(a(p, p) * a(q, q)))) continue;
        rotated = true;
        const Real theta = (a(q, q) - a(p, p)) / (2 * a(p, q));
        // The smaller root keeps the angle within 45 degrees. For diagonals 2, 2 and coupling 1,
        // theta = 0 gives t = 1 and eigenvalues 1 and 3.
        const Real t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const Real c = 1 / std::sqrt(t * t + 1);
        const Real s = t * c;
        for (int k = 0; k < n; ++k) {
          const Real akp = a(k, p), akq = a(k, q);
          a(k, p) = c * akp - s * akq;
          a(k, q) = s * akp + c * akq;
        }
        // Must follow the column pass, whose updated entries it reads.
        for (int k = 0; k < n; ++k) {
          const Real apk = a(p, k), aqk = a(q, k);
          a(p, k) = c * apk - s * aqk;
          a(q, k) = s * apk + c * aqk;
        }
        for (int k = 0; k < n; ++k) {
          const Real vkp = v(k, p), vkq = v(k, q);
          v(k, p) = c * vkp - s * vkq;
          v(k, q) = s * vkp + c * vkq;
        }
      }
    }
  }
  // Unsorted: value i belongs to column i of Vectors.
  for (int i = 0; i < n; ++i) eigen.Values[i] = a(i, i);
  return eigen;
}

}  // namespace ivcurve::dense
