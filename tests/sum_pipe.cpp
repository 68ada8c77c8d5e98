// Reads two numbers exactly as the calculator does and writes only their sum, for sums too long
// to wait for the product of.
#include <iostream>

#include "console.h"
#include "front_end.h"

int main() {
  const console::session console_session;
  nodeptr* const a = insert_num();
  nodeptr* const b = a != nullptr ? insert_num() : nullptr;
  if (b == nullptr) {
    return 1;
  }
  nodeptr* const sum = sum_nodeptr(a, b);
  display_nodeptr(sum);
  del_nodeptr(a);
  del_nodeptr(b);
  del_nodeptr(sum);
  std::cout.flush();
  return std::cout ? 0 : 1;
}
