// Speed of entry, sum, product and display, by the number of digits.
#include <benchmark/benchmark.h>

#include <iostream>
#include <random>
#include <streambuf>
#include <string>

#include "baseline.h"
#include "digit_list.h"
#include "front_end.h"
#include "list_helpers.h"
#include "memory_keyboard.h"

namespace {

// Times entry, sum, product and display on numbers of chosen lengths. Operands come from
// random_digits before the timed loop, with fixed seeds, so each run works on the same digits; a
// leading digit may be 0. Where an operation makes a list, releasing it is timed too. Entry and
// display run under quiet_output, which redirects std::cout until the benchmark returns.
std::string random_digits(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string digits(count, '0');
  for (char& d : digits) {
    d = static_cast<char>('0' + random() % 10);
  }
  return digits;
}

// Standard output thrown away, so that only the work of writing it is measured.
class null_buffer : public std::streambuf {
 protected:
  // Returning the character reports success; an end-of-file result would put std::cout in a failed
  // state, and later writes would be skipped.
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct quiet_output {
  // sink is declared before saved, so it is already constructed when std::cout is pointed at it.
  quiet_output() : saved(std::cout.rdbuf(&sink)) {}
  ~quiet_output() { std::cout.rdbuf(saved); }
  null_buffer sink;
  std::streambuf* saved;
};

// Typing or pasting a number: the real entry loop, on keys from memory.
void entry(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string keys = random_digits(n, 1) + "\r";
  quiet_output quiet;
  for (auto _ : state) {
    memory_keyboard keyboard(keys, false);
    console::attach(&keyboard);
    nodeptr* number = insert_num();
    // Detached before the keyboard goes out of scope at the end of this pass, so that the console
    // never holds a dangling pointer.
    console::attach(nullptr);
    // Makes the result count as used, so the compiler cannot drop the work that produced it.
    benchmark::DoNotOptimize(number);
    del_nodeptr(number);
  }
  state.SetComplexityN(state.range(0));
  // One item is one digit, so the report gives digits per second; the closing Enter is not
  // counted.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(entry)->RangeMultiplier(10)->Range(10, 1000000)->Complexity();

void sum(benchmark::State& state) {
  owned_list a(make_list(random_digits(static_cast<std::size_t>(state.range(0)), 2)));
  owned_list b(make_list(random_digits(static_cast<std::size_t>(state.range(1)), 3)));
  for (auto _ : state) {
    nodeptr* result = sum_nodeptr(a.head, b.head);
    benchmark::DoNotOptimize(result);
    del_nodeptr(result);
  }
  state.SetComplexityN(std::max(state.range(0), state.range(1)));
}
BENCHMARK(sum)
    ->Args({10, 10})
    ->Args({1000, 1000})
    ->Args({100000, 100000})
    ->Args({1000000, 1000000})
    ->Args({1, 1000000})
    ->Args({1000000, 1});

// Each product is released the way it was made: ours into the node pool, the baseline's to the
// C library's allocator.
template <nodeptr* (*multiply)(nodeptr*, nodeptr*), void (*release)(nodeptr*)>
void product(benchmark::State& state) {
  owned_list a(make_list(random_digits(static_cast<std::size_t>(state.range(0)), 4)));
  owned_list b(make_list(random_digits(static_cast<std::size_t>(state.range(1)), 5)));
  for (auto _ : state) {
    nodeptr* result = multiply(a.head, b.head);
    benchmark::DoNotOptimize(result);
    release(result);
  }
}
nodeptr* ours(nodeptr* a, nodeptr* b) {
  return multiplication_nodeptr(a, b);
}
// The uneven pairs differ in shape: in the baseline, 1 by n builds one long row, while n by 1
// builds n rows that are mostly padding, 499,500 zeros in all for n = 1000.
void product_grid(benchmark::internal::Benchmark* b) {
  for (const long n : {10, 100, 1000, 3000}) {
    b->Args({n, n});
    b->Args({1, n});
    b->Args({n, 1});
  }
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(product<ours, del_nodeptr>)->Apply(product_grid);
// The same seeds and grid as the line above, so both versions multiply the same numbers.
BENCHMARK(product<baseline::multiplication_nodeptr, baseline::del_nodeptr>)->Apply(product_grid);

void display(benchmark::State& state) {
  owned_list number(make_list(random_digits(static_cast<std::size_t>(state.range(0)), 6)));
  quiet_output quiet;
  for (auto _ : state) {
    display_nodeptr(number.head);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(display)->RangeMultiplier(10)->Range(10, 1000000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
