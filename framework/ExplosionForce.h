#pragma once
// The tuning of one explosion push, kept together so an effect can carry it
// as data (see EngineExtension::AddExplosionForce).

struct ExplosionForce {
    float explosionForce = 0.0f;
    float explosionRadius = 0.0f;
    float upwardsModifier = 0.0f;
};
