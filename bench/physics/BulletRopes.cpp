#include "BulletRopes.h"

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include "platform/physics/ReferenceScenes.h"

namespace KwBench {

struct BulletRopes::Impl {
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0};
    std::unique_ptr<btRigidBody> ground;
    std::vector<btSoftBody*> ropes;
    std::vector<float> rest, radius;
    std::vector<glm::vec3> dragStart;
    bool drag = false;
    RopeSim::SceneRope dragRope;

    ~Impl()
    {
        for (btSoftBody* b : ropes) {
            world.removeSoftBody(b);
            delete b;
        }
        if (ground) world.removeRigidBody(ground.get());
    }
};

BulletRopes::BulletRopes(int iterations, bool drag, bool shortBelow) : m_impl(std::make_unique<Impl>())
{
    Impl& m = *m_impl;
    m.drag = drag;
    m.world.setGravity(btVector3(0, -9.81f, 0));
    btSoftBodyWorldInfo& wi = m.world.getWorldInfo();
    wi.m_gravity = btVector3(0, -9.81f, 0);
    wi.air_density = 0;
    wi.water_density = 0;
    wi.m_sparsesdf.Initialize();
    btRigidBody::btRigidBodyConstructionInfo gi(0, nullptr, &m.groundShape);
    gi.m_friction = 0.5f;
    m.ground = std::make_unique<btRigidBody>(gi);
    m.world.addRigidBody(m.ground.get());

    // Same blueprints as our solver's reference scene.
    RopeSim::Solver ours(RopeSim::ReferenceSettings());
    const RopeSim::ReferenceScene scene = RopeSim::BuildCrossingScene(ours, shortBelow);
    m.dragRope = scene.Ropes[0];
    for (const RopeSim::SceneRope& r : scene.Ropes) {
        const int n = r.Count;
        std::vector<btVector3> x(static_cast<size_t>(n));
        std::vector<btScalar> mass(static_cast<size_t>(n), btScalar(1.0 / n));
        const int first = ours.FirstParticle(r.Actor);
        for (int k = 0; k < n; ++k) {
            const glm::vec3 p = ours.Position(first + k);
            x[size_t(k)] = btVector3(p.x, p.y, p.z);
        }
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
        body->m_cfg.piterations = iterations;
        body->m_cfg.kDP = 0.01f;
        body->m_cfg.kDF = 0.3f;
        body->m_cfg.collisions = btSoftBody::fCollision::SDF_RS | btSoftBody::fCollision::CL_SS;
        body->generateClusters(n / 2);
        body->getCollisionShape()->setMargin(r.Radius);
        m.world.addSoftBody(body);
        m.ropes.push_back(body);
        m.rest.push_back(l);
        m.radius.push_back(r.Radius);
    }
}

BulletRopes::~BulletRopes() = default;

void BulletRopes::Step(int step)
{
    Impl& m = *m_impl;
    const btScalar dt = btScalar(1.0 / 60.0);
    if (m.drag) {
        // A kinematic node (zero inverse mass) moves by its velocity: reach the target this step.
        btSoftBody::Node& n = m.ropes[0]->m_nodes[m.ropes[0]->m_nodes.size() - 1];
        const glm::vec3 t = RopeSim::DragTarget(m.dragRope, step);
        n.m_v = (btVector3(t.x, t.y, t.z) - n.m_x) / dt;
    }
    m.world.stepSimulation(dt, 0, dt);
}

Snapshot BulletRopes::Positions() const
{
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
