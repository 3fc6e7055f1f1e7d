#include "cli/internal/signature/ed25519.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "cli/internal/platform/sha512.h"

namespace signature {

namespace {

// Elements of the field of integers modulo p = 2^255 - 19, as sixteen signed 16-bit limbs
// (little-endian) with room to add and subtract without carrying.
using Field = std::array<int64_t, 16>;

Field small(int64_t value) {
  Field f{};
  f[0] = value & 0xffff;
  f[1] = value >> 16;
  return f;
}

// Brings every limb back to 16 bits; what leaves the top limb is 2^256 = 38 (mod p).
void carry(Field& f) {
  for (int i = 0; i < 16; ++i) {
    const int64_t c = f[i] >> 16;
    f[i] -= c * 65536;
    if (i < 15) {
      f[i + 1] += c;
    } else {
      f[0] += 38 * c;
    }
  }
}

Field add(const Field& a, const Field& b) {
  Field r;
  for (int i = 0; i < 16; ++i) {
    r[i] = a[i] + b[i];
  }
  return r;
}

Field sub(const Field& a, const Field& b) {
  Field r;
  for (int i = 0; i < 16; ++i) {
    r[i] = a[i] - b[i];
  }
  return r;
}

Field mul(const Field& a, const Field& b) {
  std::array<int64_t, 31> t{};
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) {
      t[i + j] += a[i] * b[j];
    }
  }
  for (int i = 0; i < 15; ++i) {
    t[i] += 38 * t[i + 16];
  }
  Field r;
  std::copy_n(t.begin(), 16, r.begin());
  carry(r);
  carry(r);
  return r;
}

Field square(const Field& a) {
  return mul(a, a);
}

// a^e for the exponent whose bits below `topBit` are all ones except those in `zeroBits`
// (topBit itself is one): the shape of every exponent used here.
Field power(const Field& a, int topBit, std::initializer_list<int> zeroBits) {
  Field c = a;
  for (int bit = topBit - 1; bit >= 0; --bit) {
    c = square(c);
    if (std::find(zeroBits.begin(), zeroBits.end(), bit) == zeroBits.end()) {
      c = mul(c, a);
    }
  }
  return c;
}

// a^(p-2) = 1/a
Field invert(const Field& a) {
  return power(a, 254, {4, 2});
}

// The fully reduced value, as 32 little-endian bytes.
std::array<uint8_t, 32> pack(const Field& a) {
  Field t = a;
  carry(t);
  carry(t);
  carry(t);
  // Subtracts p at most twice, keeping the value when that would go below zero.
  for (int round = 0; round < 2; ++round) {
    Field m;
    m[0] = t[0] - 0xffed;
    for (int i = 1; i < 15; ++i) {
      m[i] = t[i] - 0xffff - ((m[i - 1] >> 16) & 1);
      m[i - 1] &= 0xffff;
    }
    m[15] = t[15] - 0x7fff - ((m[14] >> 16) & 1);
    const bool borrow = (m[15] >> 16) & 1;
    m[14] &= 0xffff;
    if (!borrow) {
      t = m;
    }
  }
  std::array<uint8_t, 32> out;
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = static_cast<uint8_t>(t[i] & 0xff);
    out[2 * i + 1] = static_cast<uint8_t>((t[i] >> 8) & 0xff);
  }
  return out;
}

Field unpack(const uint8_t* bytes) {
  Field f;
  for (int i = 0; i < 16; ++i) {
    f[i] = bytes[2 * i] + (int64_t{bytes[2 * i + 1]} << 8);
  }
  f[15] &= 0x7fff;
  return f;
}

bool equal(const Field& a, const Field& b) {
  return pack(a) == pack(b);
}

int parity(const Field& a) {
  return pack(a)[0] & 1;
}

// Points of the curve -x^2 + y^2 = 1 + d x^2 y^2 in extended coordinates (X:Y:Z:T), x = X/Z,
// y = Y/Z, xy = T/Z.
struct Point {
  Field x, y, z, t;
};

struct Constants {
  Field d;   // -121665/121666
  Field d2;  // 2d
  Field sqrtMinusOne;
};

const Constants& constants() {
  static const Constants c = [] {
    Constants k;
    k.d = sub(Field{}, mul(small(121665), invert(small(121666))));
    k.d2 = add(k.d, k.d);
    // 2^((p-1)/4)
    k.sqrtMinusOne = power(small(2), 252, {2});
    return k;
  }();
  return c;
}

// The unified addition (also doubling) of twisted Edwards curves with a = -1.
Point add(const Point& p, const Point& q) {
  const Field a = mul(sub(p.y, p.x), sub(q.y, q.x));
  const Field b = mul(add(p.y, p.x), add(q.y, q.x));
  const Field c = mul(mul(p.t, q.t), constants().d2);
  const Field zz = mul(p.z, q.z);
  const Field d = add(zz, zz);
  const Field e = sub(b, a);
  const Field f = sub(d, c);
  const Field g = add(d, c);
  const Field h = add(b, a);
  return {mul(e, f), mul(h, g), mul(g, f), mul(e, h)};
}

Point negate(const Point& p) {
  return {sub(Field{}, p.x), p.y, p.z, sub(Field{}, p.t)};
}

// [scalar]p for a scalar of 32 little-endian bytes.
Point multiply(const Point& p, const std::array<uint8_t, 32>& scalar) {
  Point r{Field{}, small(1), small(1), Field{}};
  for (int bit = 255; bit >= 0; --bit) {
    r = add(r, r);
    if ((scalar[bit / 8] >> (bit % 8)) & 1) {
      r = add(r, p);
    }
  }
  return r;
}

std::array<uint8_t, 32> encode(const Point& p) {
  const Field zi = invert(p.z);
  std::array<uint8_t, 32> out = pack(mul(p.y, zi));
  out[31] ^= static_cast<uint8_t>(parity(mul(p.x, zi)) << 7);
  return out;
}

// The point a 32-byte encoding names; false when it names none (y not reduced, or no x).
bool decode(const uint8_t* bytes, Point& p) {
  p.y = unpack(bytes);
  p.z = small(1);
  std::array<uint8_t, 32> canonical(pack(p.y));
  canonical[31] |= bytes[31] & 0x80;
  if (!std::equal(canonical.begin(), canonical.end(), bytes)) {
    return false;
  }
  // x^2 = (y^2 - 1) / (d y^2 + 1): x = u v^3 (u v^7)^((p-5)/8), times sqrt(-1) when needed.
  const Field y2 = square(p.y);
  const Field u = sub(y2, p.z);
  const Field v = add(mul(y2, constants().d), p.z);
  const Field v3 = mul(square(v), v);
  const Field v7 = mul(square(v3), v);
  Field x = mul(mul(u, v3), power(mul(u, v7), 251, {1}));
  if (!equal(mul(square(x), v), u)) {
    x = mul(x, constants().sqrtMinusOne);
  }
  if (!equal(mul(square(x), v), u)) {
    return false;
  }
  const int sign = bytes[31] >> 7;
  if (sign == 1 && equal(x, Field{})) {
    return false;
  }
  if (parity(x) != sign) {
    x = sub(Field{}, x);
  }
  p.x = x;
  p.t = mul(x, p.y);
  return true;
}

const Point& basePoint() {
  static const Point b = [] {
    std::array<uint8_t, 32> bytes;
    bytes.fill(0x66);
    bytes[0] = 0x58;
    Point p;
    decode(bytes.data(), p);
    return p;
  }();
  return b;
}

// Integers below 2^256 as eight 32-bit limbs, little-endian: the scalars modulo the group's
// order L = 2^252 + 27742317777372353535851937790883648493.
using Scalar = std::array<uint64_t, 8>;

constexpr Scalar kOrder = {0x5cf5d3ed, 0x5812631a, 0xa2f79cd6, 0x14def9de, 0, 0, 0, 0x10000000};

bool lessThan(const Scalar& a, const Scalar& b) {
  for (int i = 7; i >= 0; --i) {
    if (a[i] != b[i]) {
      return a[i] < b[i];
    }
  }
  return false;
}

void subtract(Scalar& a, const Scalar& b) {
  uint64_t borrow = 0;
  for (int i = 0; i < 8; ++i) {
    const uint64_t d = a[i] - b[i] - borrow;
    borrow = (a[i] < b[i] + borrow) ? 1 : 0;
    a[i] = d & 0xffffffff;
  }
}

Scalar scalarOf(const uint8_t* bytes) {
  Scalar s{};
  for (int i = 0; i < 32; ++i) {
    s[i / 4] |= uint64_t{bytes[i]} << (8 * (i % 4));
  }
  return s;
}

std::array<uint8_t, 32> bytesOf(const Scalar& s) {
  std::array<uint8_t, 32> out;
  for (int i = 0; i < 32; ++i) {
    out[i] = static_cast<uint8_t>(s[i / 4] >> (8 * (i % 4)));
  }
  return out;
}

// A little-endian number of any length, modulo L, one bit at a time from the top.
Scalar reduce(const uint8_t* bytes, size_t size) {
  Scalar r{};
  for (size_t bit = size * 8; bit-- > 0;) {
    uint64_t carried = (bytes[bit / 8] >> (bit % 8)) & 1;
    for (int i = 0; i < 8; ++i) {
      const uint64_t next = r[i] >> 31;
      r[i] = ((r[i] << 1) | carried) & 0xffffffff;
      carried = next;
    }
    if (!lessThan(r, kOrder)) {
      subtract(r, kOrder);
    }
  }
  return r;
}

}  // namespace

bool verifyEd25519(const PublicKey& key, std::string_view message, const Signature& sig) {
  if (!lessThan(scalarOf(sig.data() + 32), kOrder)) {
    return false;
  }
  Point a;
  if (!decode(key.data(), a)) {
    return false;
  }
  std::string hashed(reinterpret_cast<const char*>(sig.data()), 32);
  hashed.append(reinterpret_cast<const char*>(key.data()), key.size());
  hashed.append(message);
  const auto digest = platform::sha512(hashed);
  if (!digest) {
    return false;
  }
  const Scalar h = reduce(digest->data(), digest->size());
  std::array<uint8_t, 32> s;
  std::copy_n(sig.begin() + 32, 32, s.begin());
  // [s]B - [h]A must be R.
  const Point check = add(multiply(basePoint(), s), negate(multiply(a, bytesOf(h))));
  return std::equal(sig.begin(), sig.begin() + 32, encode(check).begin());
}

}  // namespace signature
