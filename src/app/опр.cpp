#include "опр.h"

TForm6* Form6 = nullptr;
