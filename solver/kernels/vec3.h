// A point or a vector of three-dimensional space (a collocation or field point, an element normal, a
// tangent), so that the kernels pass one value where they took three coordinates. Each operation forms its
// components in the order written below (dot from x to z, cross by cofactors, norm as the square root of
// dot(a, a)), the order of the scalar formulas it replaces, so the results keep their bits. A routine that
// forms a length otherwise (hypot against overflow) keeps that form itself. All inline; a Vec3 is its three
// values and nothing else.
#pragma once

#include <cmath>

namespace zeb {

struct Vec3 {
    double x, y, z;

    constexpr Vec3& operator+=(const Vec3& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
};

constexpr Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator*(double s, const Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }
constexpr Vec3 operator*(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// a.x b.x + a.y b.y + a.z b.z, summed from the left.
constexpr double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// a x b.
constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// sqrt(dot(a, a)).
inline double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }

// The three values from P on: a point or a normal of a grid table, or a row of three.
inline Vec3 vec3(const double* p) { return {p[0], p[1], p[2]}; }

}  // namespace zeb
