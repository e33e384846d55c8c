#pragma once

#include <cstddef>
#include <cstdint>

// What each file in targets/ defines: libFuzzer calls it, and so does the replay.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
