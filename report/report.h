// The call-quality report: CKezReport and the records it hands out.
#ifndef KEZTRACE2_REPORT_REPORT_H
#define KEZTRACE2_REPORT_REPORT_H

#include "../kez_api.h"

#endif
