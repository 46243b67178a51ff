// The encoder and decoder test parameters, read from two fixed files on request and kept
// for the life of the process.
#include <stdint.h>

#include "platform/crt.h"
#include "platform/trusted_file.h"
#include "hooks.h"
#include "hooks/test_param_dir.h"

namespace {

static_assert(sizeof(unsigned int) == 4 && sizeof(int) == 4, "the scanned values are 32 bits wide");

const char kEncParamPath[] = KEZ_TEST_PARAM_DIR "EncParam.txt";
const char kDecParamPath[] = KEZ_TEST_PARAM_DIR "DecParam.txt";

// Zero at load; changed only by what a scan converts.
unsigned int g_uBR, g_uFPS, g_uGOP, g_uPF, g_uEW, g_uEH;
int g_nNoEnc, g_nNoNet, g_nNoDec, g_nNoConvert, g_nNoDraw;

void ReadEncParamFile() {
    KezFile* pFile = KezFopenTrusted(kEncParamPath);
    if (!pFile) return;
    KezFscanf(pFile, "BR:%u FPS:%u GOP:%u PF:%u", &g_uBR, &g_uFPS, &g_uGOP, &g_uPF);
    // Goes on from wherever the first scan stopped, whatever it achieved.
    KezFscanf(pFile, " EW:%u EH:%u", &g_uEW, &g_uEH);
    KezFclose(pFile);
}

void ReadDecParamFile() {
    KezFile* pFile = KezFopenTrusted(kDecParamPath);
    if (!pFile) return;
    KezFscanf(pFile, "NOENC:%d NONET:%d NODEC:%d NOCONVERT:%d NODRAW:%d", &g_nNoEnc, &g_nNoNet, &g_nNoDec,
              &g_nNoConvert, &g_nNoDraw);
    KezFclose(pFile);
}

void StoreSwitch(bool* pbSwitch, int nValue) {
    if (pbSwitch) *pbSwitch = nValue > 0;
}

}  // namespace

bool GetTestConfig_EncParam(bool bReload, int& nBR, int& nFPS, int& nGOP, int& nPF, int* pnEW, int* pnEH) {
    if (bReload) ReadEncParamFile();
    nBR = (int)g_uBR;
    nFPS = (int)g_uFPS;
    nGOP = (int)g_uGOP;
    nPF = (int)g_uPF;
    if (pnEW) *pnEW = (int)g_uEW;
    if (pnEH) *pnEH = (int)g_uEH;
    return nBR > 0 && nFPS > 0 && nGOP > 0 && nPF > 0;
}

bool GetTestConfig_DecParam(bool bReload, bool* pbNoEnc, bool* pbNoNet, bool* pbNoDec, bool* pbNoConvert,
                            bool* pbNoDraw) {
    if (bReload) ReadDecParamFile();
    StoreSwitch(pbNoEnc, g_nNoEnc);
    StoreSwitch(pbNoNet, g_nNoNet);
    StoreSwitch(pbNoDec, g_nNoDec);
    StoreSwitch(pbNoConvert, g_nNoConvert);
    StoreSwitch(pbNoDraw, g_nNoDraw);
    return true;
}
