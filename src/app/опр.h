#pragma once

#include "vcl/Forms.h"

// The About window.
class TForm6 : public vcl::TForm {
public:
  TForm6() : TForm(u"TFORM6") {}
};

extern TForm6* Form6;
