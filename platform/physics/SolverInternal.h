#pragma once
// What the solver's source files share and nothing outside the solver needs: particle flags,
// length margins, the float environment guard. Include only from platform/physics/Solver*.cpp.

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include <glm/glm.hpp>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define ROPESIM_HAVE_MXCSR 1
#endif

// The step's branch-free loops (the kernels marked ROPESIM_KERNEL) are compiled twice on x86-64
// with GCC: for the baseline (SSE2, 4 lanes) and for AVX2 (8 lanes), picked once at load by the
// CPU. Both use only + - * / sqrt min max and comparisons, which round the same in every vector
// width (no FMA: -ffp-contract=off holds for both), so the state is the same bits either way;
// the unoptimised and sanitizer builds keep the plain scalar loops.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__OPTIMIZE__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !defined(__AVX2__)
#define ROPESIM_KERNEL gnu::noinline, gnu::target_clones("avx2", "default")
#else
#define ROPESIM_KERNEL gnu::noinline
#endif
// The chain solve of ropes of one length runs four ropes to an SSE vector in optimised x86-64
// builds (the same operations lane by lane: the same bits); the sanitizer builds keep the
// scalar loops, so that the tests compare both.
#if defined(__SSE2__) && defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ROPESIM_SIMD_CHAINS 1
#else
#define ROPESIM_SIMD_CHAINS 0
#endif

namespace RopeSim::detail {

constexpr uint8_t FlagLive = 1;      // slot belongs to a rope
constexpr uint8_t FlagConsumed = 2;  // eaten by the rope cursor: kinematic, no collisions
constexpr uint8_t FlagAnchored = 4;  // pinned or zero inverse mass

// Safety margin of the length targets: an element projected to exactly l can re-measure longer
// than l by a few ulps of its coordinates; 2^-12 covers that while |x| <= ~600 l.
constexpr float LengthMargin = 1.0f / 4096.0f;
constexpr int kLengthSweeps = 4;
// Relative pivot below which a chain row counts as dependent (a few ulps of its diagonal).
constexpr float kDependentPivot = 1.0f / 4194304.0f;  // 2^-22

// Pins moving up to this many times MaxHandleSpeed are drags that get substeps and Newton steps
// for their pace; farther in one step is a jump, solved like a drag at MaxHandleSpeed.
constexpr float DragSpeedFactor = 3.0f;
// With FollowFastHands: the same limit, for hands that fly.
constexpr float FastHandSpeedFactor = 20.0f;
// How far a dragged pin may move a substep, in radii of the thinnest rope it drags: well under a
// particle's diameter, so that what it pulls cannot pass another rope unseen.
constexpr float kPinSubstepMotion = 0.35f;

// YieldWhenPressed: a touching rope with an element longer than rest by kPressedStretch after a
// step's substeps (or by kPressedStretchInStep after a substep's contacts: a hand pulling a rope
// into another within a step) is pressed; its hidden factor heads for full length at
// kPressedRate a second and holds there until kPressedHoldSteps steps after it was last pressed.
constexpr float kPressedStretch = 0.001f;
constexpr float kPressedStretchInStep = 0.03f;
constexpr float kPressedRate = 1.0f;
constexpr int kPressedHoldSteps = 30;

inline bool Finite(float v) { return std::isfinite(v); }
inline bool Finite(glm::vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// Denormal and rounding behaviour is part of the result: force IEEE defaults for the step.
struct FpEnvGuard {
#ifdef ROPESIM_HAVE_MXCSR
    unsigned saved;
    FpEnvGuard() : saved(_mm_getcsr()) { _mm_setcsr(saved & ~(0x8000u | 0x0040u | 0x6000u)); }
    ~FpEnvGuard() { _mm_setcsr(saved); }
#endif
};

inline std::string RopeName(uint32_t slot) {
    std::ostringstream s;
    s << "rope " << slot;
    return s.str();
}

}  // namespace RopeSim::detail
