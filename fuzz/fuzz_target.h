// fuzz_target.h: the entry point every fuzz_*.cpp defines, declared for the
// driver that calls it (libFuzzer, or standalone_driver.cpp). The build puts
// it in front of each target, so a target need not include it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
