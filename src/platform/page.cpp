#include "platform/page.h"
