#pragma once
// An analytics module that the bootstrap (Analysis) starts once per run.

namespace Analytics {

class IAnalysis {
public:
    virtual ~IAnalysis() = default;
    virtual void Init() = 0;
};

}  // namespace Analytics
