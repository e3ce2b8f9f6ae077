/*
 * Works out the particles of an effect directly from its age and seed, with no state kept between
 * frames. EmitParticles picks a branch by style: confetti is appended to the screen list in
 * pixels, the other styles to the world list. Rand supplies the fixed properties of a piece and
 * Ballistic its flight. The lists are not cleared here. The result tells whether something was
 * added at this age, so it can be false before the first confetti piece is born.
 */
#include "platform/desktop/Particles.h"

#include <algorithm>
#include <cmath>

namespace Desktop {

namespace {

constexpr float kPi = 3.14159265358979f;

// A small stateless hash: the same particle gets the same numbers each frame.
float Rand(uint32_t seed, uint32_t i, uint32_t k) {
    // k numbers the property being drawn. Using a separate k for each one keeps, say, the speed of
    // a piece independent of its angle.
    uint32_t x = seed * 0x9E3779B1u ^ (i * 0x85EBCA77u) ^ (k * 0xC2B2AE3Du);
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    // 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
    return float(x & 0xFFFFFF) / float(0x1000000);
}

// Position under constant gravity with linear drag k, closed form.
glm::vec3 Ballistic(glm::vec3 v0, float g, float k, float t) {
    const float e = std::exp(-k * t);
    // The distance covered per unit of launch speed: for k = 2 and t = 0.5 it is 0.316. It levels
    // off at 1 / k, and k must not be zero.
    const float a = (1.0f - e) / k;
    glm::vec3 p = v0 * a;
    // g is signed, so callers pass a negative value to fall. With g = -6 the same example adds -3
    // * (0.5 - 0.316), about -0.55.
    p.y += g / k * (t - a);
    return p;
}

}  // namespace

bool EmitParticles(const ParticleEmitter& e, const ParticleScreen& screen, std::vector<ParticleInstance>& world,
                   std::vector<ParticleInstance>& onScreen) {
    const std::string& s = e.Style;
    const int count = std::clamp(e.Count, 0, 400);
    const float age = float(e.Age);
    if (age < 0.0f || count == 0) return false;
    bool any = false;

    if (s == "confetti") {
        const int n = std::min(count, screen.ConfettiCap);
        const float dp = screen.PixelsPerDp;
        const float life = std::max(2.5f, e.Duration);
        for (int i = 0; i < n; ++i) {
            // Births are spread over the first 0.6 seconds, so the last pieces can outlive the
            // nominal life by that much.
            const float born = Rand(e.Seed, i, 0) * 0.6f;
            const float t = age - born;
            if (t < 0.0f || t > life) continue;
            const float speed = (260.0f + 160.0f * Rand(e.Seed, i, 1)) * dp / 3.0f;
            const float x0 = Rand(e.Seed, i, 2) * screen.Size.x;
            // Pieces start 20 dp above the top edge and fall, y counting up from the bottom; the
            // next line drops them once they are 20 dp below it.
            const float y = screen.Size.y + 20.0f * dp - speed * t;
            if (y < -20.0f * dp) continue;
            const float sway = 40.0f * dp / 3.0f * std::sin(2.0f * t + 6.28f * Rand(e.Seed, i, 3));
            const float omega = 6.0f + 6.0f * Rand(e.Seed, i, 4);
            // The palette needs at least five colours.
            const glm::vec4 c = screen.Palette[i % 5];
            // Opaque until the last 0.4 seconds, then linear: with a life of 2.5, a piece at 2.3
            // is at half strength.
            const float fade = 1.0f - std::clamp((t - (life - 0.4f)) / 0.4f, 0.0f, 1.0f);
            onScreen.push_back({{x0 + sway, y, 0.0f, 7.0f * dp / 3.0f * 1.0f},
                                {c.r, c.g, c.b, c.a * fade},
                                {Rand(e.Seed, i, 5) * 6.28f + t, std::cos(omega * t), 14.0f / 8.0f, 0.0f}});
            any = true;
        }
        return any;
    }

    if (s == "dust") {
        const float life = 0.25f + 0.1f;
        for (int i = 0; i < std::min(count, 12); ++i) {
            if (age > life) break;
            // Each piece gets its own equal sector and a random place within it, so the puff looks
            // uneven but leaves no large gap.
            const float ang = 2.0f * kPi * (float(i) + Rand(e.Seed, i, 0)) / float(std::min(count, 12));
            const float t = age;
            // Spreads fast and then slows: the radius starts at 0.05 and reaches about 0.27 at the
            // end of the 0.35 second life.
            const float r = 0.25f * (1.0f - std::exp(-6.0f * t)) + 0.05f;
            const glm::vec3 p = e.Position + glm::vec3(std::cos(ang) * r, 0.03f + 0.2f * t, std::sin(ang) * r);
            const float k = t / life;
            world.push_back({{p, 0.05f + 0.08f * k},
                             {e.Color.r, e.Color.g, e.Color.b, e.Color.a * 0.6f * (1.0f - k)},
                             {0.0f, 1.0f, 1.0f, 1.0f}});
            any = true;
        }
        return any;
    }

    if (s == "ring") {
        const float life = std::max(0.3f, e.Duration);
        if (age > life) return false;
        const float k = age / life;
        const int n = 32;
        // The square root makes the ring open quickly: a quarter of the way through its life the
        // radius is 0.5, half of the growth from 0.2 to 0.8.
        const float r = 0.2f + 0.6f * std::sqrt(k);
        for (int i = 0; i < n; ++i) {
            const float ang = 2.0f * kPi * float(i) / float(n);
            world.push_back({{e.Position + glm::vec3(std::cos(ang) * r, 0.02f, std::sin(ang) * r), 0.035f},
                             {e.Color.r, e.Color.g, e.Color.b, e.Color.a * (1.0f - k)},
                             {0.0f, 1.0f, 1.0f, 1.0f}});
        }
        return true;
    }

    if (s == "burst" || s == "match") {
        // 36 pieces from along the rope plus 4 larger emblem pieces, all at
        // once: the rope bursts where it lay while the logic shrinks it.
        const int n = 40;
        // Arc length along the line, to place births evenly along it.
        std::vector<float> acc;
        acc.reserve(e.Line.size());
        float total = 0.0f;
        for (size_t k = 0; k < e.Line.size(); ++k) {
            if (k > 0) total += glm::distance(e.Line[k - 1], e.Line[k]);
            acc.push_back(total);
        }
        auto along = [&](float f) {
            if (e.Line.empty()) return e.Position;
            // A single point or a line of no length has no direction to walk along, so its pieces
            // start from the first point.
            if (e.Line.size() == 1 || total <= 1e-6f) return e.Line[0];
            const float target = f * total;
            const size_t k = size_t(std::upper_bound(acc.begin(), acc.end(), target) - acc.begin());
            // The clamp keeps b - 1 and b valid at both ends. For lengths {0, 1, 3} and f = 0.5
            // the target is 1.5, b is 2, and the point lies a quarter of the way along the second
            // segment.
            const size_t b = std::clamp<size_t>(k, 1, acc.size() - 1);
            const float span = std::max(1e-6f, acc[b] - acc[b - 1]);
            return glm::mix(e.Line[b - 1], e.Line[b], std::clamp((target - acc[b - 1]) / span, 0.0f, 1.0f));
        };
        for (int i = 0; i < n; ++i) {
            const bool emblem = i >= 36;
            const float life = 0.45f + 0.25f * Rand(e.Seed, i, 0);
            if (age > life) continue;
            const float ang = 2.0f * kPi * Rand(e.Seed, i, 1);
            const float up = 0.5f + 0.5f * Rand(e.Seed, i, 2);  // upward bias
            const float speed = 2.5f + 1.5f * Rand(e.Seed, i, 3);
            // The sideways share that makes the direction unit length, so speed is the true launch
            // speed: up = 0.6 gives side = 0.8.
            const float side = std::sqrt(std::max(0.0f, 1.0f - up * up));
            const glm::vec3 v0 = speed * glm::vec3(std::cos(ang) * side, up, std::sin(ang) * side);
            // Emblem pieces sit at 1/8, 3/8, 5/8 and 7/8 of the line. The others take a random
            // place within their own 36th, which covers the rope evenly.
            const float f = emblem ? (float(i - 36) + 0.5f) / 4.0f : (float(i) + Rand(e.Seed, i, 6)) / 36.0f;
            glm::vec3 p = along(f) + Ballistic(v0, -6.0f, 2.0f, age);
            // Keeps pieces just above the ground at y = 0 instead of letting them sink through it.
            p.y = std::max(p.y, 0.01f);
            const float k = age / life;
            // Pieces shrink to nothing by the end of their life, so they vanish without a fade in
            // alpha.
            const float size = (emblem ? 0.12f : 0.06f + 0.06f * Rand(e.Seed, i, 4)) * (1.0f - k);
            const glm::vec3 c = emblem ? glm::vec3(e.Tint) : (i % 3 == 2 ? glm::vec3(e.Tint) : glm::vec3(e.Color));
            // Emblem pieces take the handle emblem's shape: a bar (red), a
            // disc (blue) or a square standing for the ring (yellow).
            const float round = emblem ? (e.Emblem == 1 ? 1.0f : 0.0f) : float(i % 2);
            const float aspect = emblem && e.Emblem == 0 ? 0.4f : 1.0f;
            world.push_back(
                {{p, size}, {c, e.Color.a}, {Rand(e.Seed, i, 5) * 6.28f + 5.0f * age, 1.0f, aspect, round}});
            any = true;
        }
        return any;
    }

    // Sparks: births spread over the emission time (a burst when short),
    // repeating while looping.
    const float emit = std::max(0.0f, e.Duration);
    const glm::vec3 tint = glm::mix(glm::vec3(e.Color), glm::vec3(1.0f), 0.55f);
    for (int i = 0; i < count; ++i) {
        const float life = 0.45f + 0.25f * Rand(e.Seed, i, 0);
        // With 10 pieces over 1 second, piece 3 is born at 0.3. An emission of 0.2 seconds or less
        // starts them together.
        float born = emit > 0.2f ? emit * float(i) / float(count) : 0.0f;
        float t = age - born;
        // Wraps the piece's own time. The period is never shorter than its life, so a flight is
        // not cut off: with emit 1 and life 0.5, time 2.3 becomes 0.3 and shows, while 2.7 becomes
        // 0.7 and is skipped. The random values do not change, so each round repeats the same
        // path.
        if (e.Looping && emit > 0.0f && t > 0.0f) t = std::fmod(t, std::max(emit, life));
        if (t < 0.0f || t > life) continue;
        const float ang = 2.0f * kPi * Rand(e.Seed, i, 1);
        const float up = 0.35f + 0.65f * Rand(e.Seed, i, 2);
        const float speed = 2.5f + 1.5f * Rand(e.Seed, i, 3);
        const float side = std::sqrt(std::max(0.0f, 1.0f - up * up));
        const glm::vec3 v0 = speed * glm::vec3(std::cos(ang) * side, up, std::sin(ang) * side);
        glm::vec3 p = e.Position + Ballistic(v0, -6.0f, 2.0f, t);
        p.y = std::max(p.y, 0.01f);
        const float size = (0.06f + 0.06f * Rand(e.Seed, i, 4)) * (1.0f - t / life);
        const glm::vec3 c = (i % 3 == 2) ? tint : glm::vec3(e.Color);
        world.push_back(
            {{p, size}, {c, e.Color.a}, {Rand(e.Seed, i, 5) * 6.28f + 5.0f * t, 1.0f, 1.0f, (i % 2) ? 1.0f : 0.0f}});
        any = true;
    }
    return any;
}

}  // namespace Desktop
