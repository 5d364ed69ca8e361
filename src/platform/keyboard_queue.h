#pragma once
// Bytes the keyboard has sent that the machine has not delivered yet, oldest
// first. The storage is kept from one burst of bytes to the next, so keys
// pressed during play cost no allocation.

#include <cstdint>
#include <vector>

#include "platform/machine_types.h"

namespace qv {

struct PendingByte {
    MachineTime When;
    std::uint8_t Byte;
};

class KeyboardQueue {
public:
    KeyboardQueue() { Items.reserve(256); }
    bool Empty() const { return Head == Items.size(); }
    const PendingByte& Front() const { return Items[Head]; }
    void Pop() { ++Head; }
    void Push(PendingByte byte) {
        if (Empty()) {  // everything delivered: start again at the front
            Items.clear();
            Head = 0;
        }
        Items.push_back(byte);
    }

private:
    std::vector<PendingByte> Items;
    std::size_t Head = 0;
};

}  // namespace qv
