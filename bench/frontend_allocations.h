#pragma once
// The window benchmarks' count of heap allocations: operator new is replaced in
// frontend_allocations.cpp, linked only into bendshot-bench-frontend.

namespace bench_frontend {

// Allocations made by this process so far.
long Allocations();

}  // namespace bench_frontend
