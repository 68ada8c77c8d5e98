// The dialogue's words as the program writes them to standard output, written once for the C++
// tests, the dialogue fuzzer and the floor: each builds the output it expects from these.
#ifndef BIGCALC_DIALOGUE_TEXT_H
#define BIGCALC_DIALOGUE_TEXT_H

#include <string>

namespace dialogue_text {

inline constexpr char banner[] = "\t\t\t  * Welcome To Program *";
inline constexpr char prompt_a[] = "Enter Number A :";
inline constexpr char prompt_b[] = "Enter Number B : ";
inline constexpr char stars[] = "*******************";
inline constexpr char product_lead[] = "{A*B} ====> ";
inline constexpr char sum_lead[] = "a+b = ";

// Standard output up to the first key of A.
inline std::string until_a() {
  return std::string(banner) + "\n\n" + prompt_a;
}
// Up to the first key of B: A's Enter ends its line.
inline std::string until_b() {
  return until_a() + "\n\n\n" + prompt_b;
}
// Up to the product's first digit.
inline std::string until_product() {
  return until_b() + "\n\n" + stars + "\n\n" + product_lead;
}
// The whole of standard output of a complete run.
inline std::string transcript(const std::string& product, const std::string& sum) {
  return until_product() + product + sum_lead + sum;
}

}  // namespace dialogue_text

#endif
