#include "case_fold_table.h"

uint16_t g_aCaseFold[65536];
bool g_bAsciiFoldsPlainly;

namespace {

// 0: not built, 1: one thread is building, 2: built.
int32_t g_nFoldState;

}  // namespace

void EnsureCaseFoldTable() {
    if (__atomic_load_n(&g_nFoldState, __ATOMIC_ACQUIRE) == 2) return;
    int32_t expected = 0;
    if (__atomic_compare_exchange_n(&g_nFoldState, &expected, 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        // A lower case beyond the table cannot be stored; such a character keeps its own
        // value and so equals only itself (no runtime folds one that way).
        for (uint32_t c = 0; c < 65536u; ++c) {
            // NOLINTNEXTLINE(bugprone-signed-char-misuse): a wide code unit, not a byte
            const uint32_t f = (uint32_t)KezTowlower((wchar_t)c);
            g_aCaseFold[c] = (uint16_t)(f < 65536u ? f : c);
        }
        bool bPlain = true;
        for (uint32_t c = 0; c < 128u; ++c) bPlain = bPlain && g_aCaseFold[c] == (c >= 'A' && c <= 'Z' ? c + 32 : c);
        g_bAsciiFoldsPlainly = bPlain;
        __atomic_store_n(&g_nFoldState, 2, __ATOMIC_RELEASE);
    } else {
        // Another thread builds it: well under a millisecond, once per process.
        while (__atomic_load_n(&g_nFoldState, __ATOMIC_ACQUIRE) != 2) {
        }
    }
}
