#pragma once

// Binary records in memory for the record targets: written with the system's own writer, read
// back as the whole input.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/stream.h"
#include "engine/base/types.h"

namespace tev::fuzz {

template <class T>
std::vector<u8> record_of(const T& record)
{
    MemBuffer buffer;
    BStream s(&buffer);
    record.write(s);
    return buffer.data();
}

// Reads the record from the bytes. The record is the whole input, so every strict prefix of a
// good one must fail: bytes left over fail as a stream error.
template <class T>
void read_whole(T& record, std::vector<u8> bytes)
{
    MemBuffer buffer(BM_READ);
    buffer.swap(bytes);
    BStream s(&buffer);
    record.read(s);
    if (!s.eof())
        s.error("spare data after the record.");
}

// Reads back a record the system wrote itself; any failure is a finding.
template <class T>
void read_back(T& record, std::vector<u8> bytes)
{
    try {
        read_whole(record, std::move(bytes));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "a written record did not read back: %s\n", e.what());
        std::abort();
    }
}

} // namespace tev::fuzz
