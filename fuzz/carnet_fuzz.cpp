// The notebook file: any text is either refused or read into a notebook that writes back to
// text reading as the same notebook; folding two notebooks never faults.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_input.hpp"
#include "services/carnet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brindel::fuzz::Input in(data, size);
    const std::string_view first = in.field();
    const auto carnet = brindel::decode_carnet(first);
    if (!carnet) return 0;
    const auto again = brindel::decode_carnet(brindel::encode_carnet(*carnet));
    if (!again || *again != *carnet) std::abort();
    if (const auto other = brindel::decode_carnet(in.rest())) {
        brindel::Carnet merged = *carnet;
        brindel::merge_carnet(merged, *other);
        if (merged.done.size() < carnet->done.size()) std::abort();  // nothing is ever removed
    }
    return 0;
}
