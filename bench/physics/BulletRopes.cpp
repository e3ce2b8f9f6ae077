#include "BulletRopes.h"

#include <stdexcept>

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

namespace KwBench {

namespace {

btVector3 Bt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }

// Rope-to-rope contact in Bullet's soft bodies needs clusters (CL_SS); a rope's clusters are
// pairs of neighbouring nodes. Bullet inverts each cluster's inertia as a cloud of point masses,
// which for a row of collinear nodes is singular: the inverse is infinite about the rope's axis
// and the first contact impulse turns nodes into NaN. Each node is therefore taken as a solid
// ball of the rope's radius (2/5 m r^2 about every axis), which makes the tensor invertible
// without changing how the cluster turns about the other two axes. A cluster holding a pinned or
// dragged node carries that node's "infinite" mass: it is frozen (no mass, no turning) and left
// out of collisions, where it could only push the free nodes with an impulse of no effect on
// itself.
void RegulariseClusters(btSoftBody& body, float radius) {
    const btMatrix3x3 zero(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < body.m_clusters.size(); ++i) {
        btSoftBody::Cluster& c = *body.m_clusters[i];
        if (c.m_containsAnchor) {
            c.m_imass = 0;
            c.m_locii = zero;
            c.m_invwi = zero;
            c.m_collide = false;
            continue;
        }
        btMatrix3x3 ii = zero;
        for (int j = 0; j < c.m_nodes.size(); ++j) {
            const btVector3 k = c.m_nodes[j]->m_x - c.m_com;
            const btScalar m = c.m_masses[j];
            const btScalar ball = btScalar(0.4) * m * radius * radius;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) ii[a][b] += m * ((a == b ? k.length2() : 0) - k[a] * k[b]);
            for (int a = 0; a < 3; ++a) ii[a][a] += ball;
        }
        c.m_locii = ii.inverse();
    }
}

}  // namespace

struct BulletRopes::Impl {
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> colliders;
    std::vector<btSoftBody*> ropes;
    std::vector<float> rest, radius;
    std::vector<Drag> drags;
    BulletSetup setup;

    btSoftBody::Node& DragNode(const Drag& d) {
        btSoftBody* b = ropes[size_t(d.Rope)];
        return b->m_nodes[d.EndB ? b->m_nodes.size() - 1 : 0];
    }

    void AddCollider(const RopeSim::ColliderDesc& d) {
        btTransform xf;
        xf.setIdentity();
        std::unique_ptr<btCollisionShape> shape;
        switch (d.Shape) {
            case RopeSim::ColliderShape::Plane:
                shape = std::make_unique<btStaticPlaneShape>(Bt(d.Normal), d.Offset);
                break;
            case RopeSim::ColliderShape::Capsule: {
                const glm::vec3 axis = d.PointB - d.PointA;
                const float height = glm::length(axis);
                shape = std::make_unique<btCapsuleShape>(d.Radius, height);
                xf.setOrigin(Bt(0.5f * (d.PointA + d.PointB)));
                if (height > 0.0f) xf.setRotation(shortestArcQuat(btVector3(0, 1, 0), Bt(axis / height)));
                break;
            }
            case RopeSim::ColliderShape::Sphere:
                shape = std::make_unique<btSphereShape>(d.Radius);
                xf.setOrigin(Bt(d.Center));
                break;
            case RopeSim::ColliderShape::Box:
                shape = std::make_unique<btBoxShape>(Bt(d.HalfExtents));
                xf.setOrigin(Bt(d.Center));
                xf.setRotation(btQuaternion(d.Rotation.x, d.Rotation.y, d.Rotation.z, d.Rotation.w));
                break;
        }
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape.get());
        info.m_startWorldTransform = xf;
        info.m_friction = d.DynamicFriction;
        auto body = std::make_unique<btRigidBody>(info);
        world.addRigidBody(body.get());
        shapes.push_back(std::move(shape));
        colliders.push_back(std::move(body));
    }

    ~Impl() {
        for (btSoftBody* b : ropes) {
            world.removeSoftBody(b);
            delete b;
        }
        for (auto& c : colliders) world.removeRigidBody(c.get());
    }
};

BulletRopes::BulletRopes(const RopeSim::Solver& ours, const BenchScene& scene, BulletSetup setup)
    : m_impl(std::make_unique<Impl>()) {
    Impl& m = *m_impl;
    m.setup = setup;
    m.drags = scene.Drags;
    const RopeSim::SolverSettings& settings = ours.Settings();
    const btScalar h = btScalar(settings.TimeStep / float(setup.Substeps));
    m.world.setGravity(Bt(settings.Gravity));
    btSoftBodyWorldInfo& wi = m.world.getWorldInfo();
    wi.m_gravity = Bt(settings.Gravity);
    wi.air_density = 0;
    wi.water_density = 0;
    wi.m_sparsesdf.Initialize();
    for (RopeSim::ColliderId id : scene.Scene.Colliders) {
        const RopeSim::ColliderDesc* d = ours.FindCollider(id);
        if (!d) throw std::runtime_error("BulletRopes: the scene names a collider its solver does not have");
        m.AddCollider(*d);
    }

    for (const RopeSim::SceneRope& r : scene.Scene.Ropes) {
        const int n = r.Count;
        std::vector<btVector3> x(static_cast<size_t>(n));
        std::vector<btScalar> mass(static_cast<size_t>(n), btScalar(1.0 / n));
        const int first = ours.FirstParticle(r.Actor);
        for (int k = 0; k < n; ++k) x[size_t(k)] = Bt(ours.Position(first + k));
        auto* body = new btSoftBody(&wi, n, x.data(), mass.data());
        const float l = r.Rest / float(n - 1);
        for (int k = 0; k + 1 < n; ++k) {
            body->appendLink(k, k + 1);
            body->m_links[k].m_rl = l;
            body->m_links[k].m_c1 = l * l;
        }
        btSoftBody::Material* bend = body->appendMaterial();
        bend->m_kLST = 0.1f;
        body->generateBendingConstraints(2, bend);
        body->setMass(0, 0);
        body->setMass(n - 1, 0);
        body->m_cfg.piterations = setup.Iterations;
        body->m_cfg.kDP = settings.Damping * h;  // our damping per second, spread over Bullet's steps
        body->m_cfg.kDF = settings.RopeDynamicFriction;
        body->m_cfg.collisions = btSoftBody::fCollision::SDF_RS | btSoftBody::fCollision::CL_SS;
        body->generateClusters(n / 2);
        RegulariseClusters(*body, r.Radius);
        body->getCollisionShape()->setMargin(r.Radius);
        m.world.addSoftBody(body);
        m.ropes.push_back(body);
        m.rest.push_back(l);
        m.radius.push_back(r.Radius);
    }
    for (const Drag& d : m.drags)
        if (d.Rope < 0 || d.Rope >= int(m.ropes.size()))
            throw std::runtime_error("BulletRopes: drag of a missing rope");
}

BulletRopes::~BulletRopes() = default;

void BulletRopes::Step(int step) {
    Impl& m = *m_impl;
    const int substeps = m.setup.Substeps;
    const btScalar h = btScalar(kStepTime) / btScalar(substeps);
    // A kinematic node (zero inverse mass) moves by its velocity: it follows the handle on the
    // straight line from where it is to the step's target, one substep at a time, as our pins do.
    std::vector<btVector3> start, target;
    for (const Drag& d : m.drags) {
        start.push_back(m.DragNode(d).m_x);
        target.push_back(Bt(d.Target(step)));
    }
    for (int s = 0; s < substeps; ++s) {
        const btScalar a = btScalar(s + 1) / btScalar(substeps);
        for (size_t i = 0; i < m.drags.size(); ++i) {
            btSoftBody::Node& n = m.DragNode(m.drags[i]);
            n.m_v = (start[i].lerp(target[i], a) - n.m_x) / h;
        }
        m.world.stepSimulation(h, 0, h);
    }
}

Snapshot BulletRopes::Positions() const {
    Snapshot s;
    for (const btSoftBody* b : m_impl->ropes) {
        std::vector<glm::vec3> p;
        for (int k = 0; k < b->m_nodes.size(); ++k) {
            const btVector3& x = b->m_nodes[k].m_x;
            p.emplace_back(float(x.x()), float(x.y()), float(x.z()));
        }
        s.push_back(std::move(p));
    }
    return s;
}

std::vector<float> BulletRopes::NominalRest() const { return m_impl->rest; }
std::vector<float> BulletRopes::Radii() const { return m_impl->radius; }

}  // namespace KwBench
