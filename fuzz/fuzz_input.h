// Reads typed values from a fuzzer's byte string; past the end every read
// gives zeros, so any input is a complete one.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    size_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }

    void bytes(void* out, size_t n) {
        size_t take = n < remaining() ? n : remaining();
        if (take > 0)
            std::memcpy(out, data_ + pos_, take);
        std::memset(static_cast<uint8_t*>(out) + take, 0, n - take);
        pos_ += n;
    }
    uint8_t u8() {
        uint8_t v;
        bytes(&v, 1);
        return v;
    }
    uint32_t u32() {
        uint32_t v;
        bytes(&v, 4);
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }

    // One selector byte: a low value picks a float that raw bit patterns
    // almost never hit (the planes' edge values, NaN, infinities, extremes);
    // otherwise the next four bytes are taken as a float as they are.
    float anyFloat() {
        static const float special[] = {
            0.0f,
            -0.0f,
            1.0f,
            -1.0f,
            0.5f,
            2.0f,
            0.75f,
            1.3333334f,
            std::numeric_limits<float>::quiet_NaN(),
            -std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(),
            FLT_MAX,
            -FLT_MAX,
            FLT_MIN,
            std::numeric_limits<float>::denorm_min(),
            1e30f,
            -1e30f,
            32767.0f,
            32768.0f,
            -32768.0f,
            1e-30f,
            100.0f,
            -100.0f,
            179.2f,     // 1.4 x 128, the city's edge in world units
            170.66667f, // the tallest building's height at the root
            21.333334f,
            10.666667f,
        };
        constexpr size_t specialCount = sizeof special / sizeof special[0];
        uint8_t sel = u8();
        if (sel < specialCount)
            return special[sel];
        if (sel < 128) // small whole and half numbers near the scene
            return (static_cast<int>(sel) - 80) * 0.5f;
        float v;
        bytes(&v, 4);
        return v;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};
