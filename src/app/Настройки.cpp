#include "Настройки.h"

TForm5* Form5 = nullptr;
