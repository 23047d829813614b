#include "UsbId.h"
