#pragma once

#include "core/host.h"

// A rollout's user procedure that counts how often the rollout is refreshed.
class RecordingDlgProc : public ParamMap2UserDlgProc, public MaxHeapOperators {
public:
    explicit RecordingDlgProc(int* refreshes) : refreshes(refreshes) {}
    INT_PTR DlgProc(TimeValue, IParamMap2*, HWND, UINT, WPARAM, LPARAM) override { return 0; }
    void DeleteThis() override { delete this; }
    void Update(TimeValue) override { ++*refreshes; }

private:
    int* refreshes;
};
