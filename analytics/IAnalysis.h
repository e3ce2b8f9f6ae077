#pragma once
// An analytics module that the bootstrap (Analysis) starts once per run.
class IAnalysis {
public:
    virtual ~IAnalysis() = default;
    virtual void Init() = 0;
};
