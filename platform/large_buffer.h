// Buffers the size of a whole flock file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reserves room for n bytes in the vector and asks the system to back a large buffer with huge
// pages where it gives them on request: filling 100 MB then costs a few dozen page faults instead
// of tens of thousands, which on a virtual machine was most of the cost of reading a flock.
void ReserveLargeBuffer(std::vector<uint8_t>& bytes, size_t n);
