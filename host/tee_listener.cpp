/*
 * Passes each trace line to several listeners in turn, on the caller's thread.
 */
#include "tee_listener.h"

namespace kez::host {

TeeListener::TeeListener(std::initializer_list<IKezLogCallback*> targets) {
    for (IKezLogCallback* target : targets) {
        if (target != nullptr) {
            // Kept without ownership, so a target must outlive the last OnLog; duplicates get
            // lines twice.
            m_vecTargets.push_back(target);
        }
    }
}

void TeeListener::OnLog(unsigned int uLevel, const wchar_t* pszLine) {
    for (IKezLogCallback* target : m_vecTargets) {
        target->OnLog(uLevel, pszLine);
    }
}

}  // namespace kez::host
