#pragma once

// Resource ids that both plug-ins have, with the same meaning and value.

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#define IDS_PARAMETERS 2
#define IDS_LIBDESCRIPTION 4

#define IDC_ABOUT_PICTURE 1057
