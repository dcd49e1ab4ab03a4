// The borrow flag every Graph, QueryResult and QueryResultIterator carries: the one guard
// against re-entrant use while Python code that a conversion runs calls back into an object.
//   0: free;  -1: borrowed exclusively;  n > 0: n shared borrows.
// The interpreter lock is held throughout, so a plain counter is enough.
#pragma once

#include <utility>

#include "lib/py_error.h"
#include "lib/python.h"

namespace tarn::py {

using BorrowFlag = Py_ssize_t;

// Gives its borrow back when it goes out of scope, on every path (errors and exceptions too).
class Borrow {
 public:
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;
  Borrow(Borrow&& other) noexcept : flag_(std::exchange(other.flag_, nullptr)) {}
  Borrow& operator=(Borrow&&) = delete;
  ~Borrow() {
    if (flag_ == nullptr) return;
    if (*flag_ == -1) {
      *flag_ = 0;
    } else {
      --*flag_;
    }
  }

  // Fails with "Already mutably borrowed" while an exclusive borrow is held.
  [[nodiscard]] static PyResult<Borrow> shared(BorrowFlag& flag) {
    if (flag == -1) return std::unexpected(make_runtime_error("Already mutably borrowed"));
    ++flag;
    return Borrow(flag);
  }
  // Fails with "Already borrowed" while any borrow is held.
  [[nodiscard]] static PyResult<Borrow> exclusive(BorrowFlag& flag) {
    if (flag != 0) return std::unexpected(make_runtime_error("Already borrowed"));
    flag = -1;
    return Borrow(flag);
  }

 private:
  explicit Borrow(BorrowFlag& flag) : flag_(&flag) {}
  BorrowFlag* flag_;
};

}  // namespace tarn::py
