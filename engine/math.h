// Small value types shared by the engine and the game.
#pragma once

#include <algorithm>
#include <cmath>

namespace eng {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
};

// A Vec2 converts to this implicitly with z 0, so 2D positions can be passed where a Vec3 is
// expected; going back takes an explicit xy().
struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 Scaled(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return a + (b - a) * t;
    }
    // Values of t outside 0..1 run past the ends, as an overshooting ease needs: from 0 to 10 with
    // t 1.2 gives 12.
    static Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
};

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

// Defaults to the identity rotation. Rotate and Inverse are right only for unit length, and
// nothing here normalises the values given to the constructor.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quat Identity() { return {}; }
    // Rotation about the z axis (the screen's normal), degrees, counter-clockwise positive.
    static Quat AboutZ(float degrees) {
        // A quaternion holds half the angle: 90 degrees gives h of 45 degrees, so z and w are both
        // about 0.707.
        float h = degrees * kDeg2Rad * 0.5f;
        return {0, 0, std::sin(h), std::cos(h)};
    }
    // The right operand acts first: (a * b).Rotate(v) equals a.Rotate(b.Rotate(v)), so swapping
    // the operands generally changes the result.
    Quat operator*(const Quat& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    Vec3 Rotate(Vec3 v) const {
        // v' = q v q*
        Vec3 u{x, y, z};
        float s = w;
        auto dot = [](Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
        auto cross = [](Vec3 a, Vec3 b) {
            return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        };
        // The product q v q* multiplied out, which saves two quaternion products. For 90 degrees
        // about z and v = (1, 0, 0), the first two terms vanish and the cross term gives (0, 1,
        // 0).
        return u * (2.0f * dot(u, v)) + v * (s * s - dot(u, u)) + cross(u, v) * (2.0f * s);
    }
    // The conjugate, which equals the inverse only at unit length.
    Quat Inverse() const { return {-x, -y, -z, w}; }
    // The z Euler angle in degrees, in [0, 360) as engines usually report it.
    float EulerZ() const {
        float siny = 2.0f * (w * z + x * y);
        float cosy = 1.0f - 2.0f * (y * y + z * z);
        float d = std::atan2(siny, cosy) * kRad2Deg;
        if (d < 0) d += 360.0f;
        // A tiny negative angle plus 360 can round to exactly 360 in a float; this brings it back
        // to 0 and keeps the range half open.
        if (d >= 360.0f) d -= 360.0f;
        return d;
    }
    static float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Spherical interpolation along the shortest arc, t clamped to 0..1.
    static Quat Slerp(Quat a, Quat b, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        float d = Dot(a, b);
        if (d < 0) {
            // q and -q are the same rotation, so negating one end when the dot product is negative
            // makes the blend take the shorter way round.
            b = {-b.x, -b.y, -b.z, -b.w};
            d = -d;
        }
        // For nearly equal rotations sin(th) approaches zero and the division below would lose
        // precision or fail, so a straight blend scaled back to unit length is used.
        if (d > 0.9995f) {
            Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
            float n = std::sqrt(Dot(r, r));
            return {r.x / n, r.y / n, r.z / n, r.w / n};
        }
        float th = std::acos(d);
        float sa = std::sin((1 - t) * th) / std::sin(th);
        float sb = std::sin(t * th) / std::sin(th);
        return {a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb};
    }
    static float Angle(const Quat& a, const Quat& b) {
        // The absolute value treats q and -q as equal, and the cap keeps a dot product rounded
        // just above 1 from making acos return NaN.
        float d = std::min(std::fabs(Dot(a, b)), 1.0f);
        return 2.0f * std::acos(d) * kRad2Deg;
    }
};

// Channels are fractions with 1 as full, opaque white by default; neither the constructor nor the
// operators clamp them.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // Red sits in the highest of the three bytes: 0xFF8000 gives r 1, g about 0.502 and b 0. Bits
    // above the lowest 24 are ignored, so alpha comes only from the second argument.
    static constexpr Color Hex(unsigned rgb, float a = 1) {
        return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
    }
    constexpr Color WithAlpha(float na) const { return {r, g, b, na}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
    static Color Lerp(Color a, Color b, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
};

inline float Smoothstep01(float u) {
    u = std::clamp(u, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

// Round to the nearest integer, halves to the even integer.
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace eng
