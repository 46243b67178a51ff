// Public: test-parameter hooks and the video device window slot.
#ifndef KEZTRACE2_HOOKS_HOOKS_H
#define KEZTRACE2_HOOKS_HOOKS_H

#include "../kez_api.h"

// Hands back the encoder test parameters kept from the last read of "EncParam.txt";
// rereads the file first when bReload is set. True when BR, FPS, GOP and PF are all > 0.
KEZ_API bool GetTestConfig_EncParam(bool bReload, int& nBR, int& nFPS, int& nGOP, int& nPF, int* pnEW, int* pnEH);

// Hands back the decoder test switches kept from the last read of "DecParam.txt";
// rereads the file first when bReload is set. Always true.
KEZ_API bool GetTestConfig_DecParam(bool bReload, bool* pbNoEnc, bool* pbNoNet, bool* pbNoDec, bool* pbNoConvert,
                                    bool* pbNoDraw);

// bRegister true: remember hWnd. False: destroy the remembered window if it still exists.
KEZ_API void RegOrDestroyVideoDeviceDllWnd(bool bRegister, HWND hWnd);

#endif
