// Opaque handles for objects owned by a process-wide table. A handle carries
// the slot number and the slot's generation, so a handle kept after its object
// was deleted never reaches the object that reuses the slot.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace lanterra::gdi {

template <typename T>
class HandleTable {
  public:
    std::uintptr_t add(std::unique_ptr<T> object) {
        std::lock_guard lock(mutex_);
        std::size_t index = 0;
        while (index < slots_.size() && slots_[index].object) ++index;
        if (index == slots_.size()) {
            if (slots_.size() >= kMaxSlots) return 0;
            slots_.emplace_back();
        }
        Slot& slot = slots_[index];
        slot.generation = (slot.generation + 1) & kGenerationMask;
        if (slot.generation == 0) slot.generation = 1;
        slot.object = std::move(object);
        return (std::uintptr_t(slot.generation) << kIndexBits) | (index + 1);
    }

    // The object, or null for a handle that is not (or no longer) valid. The
    // caller uses a context from one thread at a time, as with GDI.
    T* find(std::uintptr_t handle) {
        std::lock_guard lock(mutex_);
        Slot* slot = lookup(handle);
        return slot ? slot->object.get() : nullptr;
    }

    std::unique_ptr<T> remove(std::uintptr_t handle) {
        std::lock_guard lock(mutex_);
        Slot* slot = lookup(handle);
        return slot ? std::move(slot->object) : nullptr;
    }

  private:
    static constexpr int kIndexBits = 20;
    static constexpr std::size_t kMaxSlots = (std::size_t(1) << kIndexBits) - 1;
    static constexpr std::uint32_t kGenerationMask = 0x7FF;  // fits a 32-bit handle too

    struct Slot {
        std::uint32_t generation = 0;
        std::unique_ptr<T> object;
    };

    Slot* lookup(std::uintptr_t handle) {
        const std::size_t index = handle & ((std::uintptr_t(1) << kIndexBits) - 1);
        const std::uint32_t generation = std::uint32_t(handle >> kIndexBits);
        if (index == 0 || index > slots_.size()) return nullptr;
        Slot& slot = slots_[index - 1];
        if (!slot.object || slot.generation != generation) return nullptr;
        return &slot;
    }

    std::mutex mutex_;
    std::vector<Slot> slots_;
};

}  // namespace lanterra::gdi
