// Fuzzes the output list's store and its edit history against a plain string (store_steps.h);
// a difference is a fault, reported and ended as one.
#include <cstdio>
#include <cstdlib>

#include "ui/output_list/store/fuzz/store_steps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const output_list::StoreStepsReport report = output_list::RunStoreSteps(data, size);
  if (report.mismatch) {
    std::fprintf(stderr, "text_store_fuzzer: %s\n", report.mismatch->c_str());
    std::abort();
  }
  return 0;
}
