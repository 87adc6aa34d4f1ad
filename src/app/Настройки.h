#pragma once

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// The settings window: asks for the monitor's height and width. Made hidden at start; nothing
// shows it.
class TForm5 : public vcl::TForm {
public:
  TForm5() : TForm(u"TFORM5") {}
};

extern TForm5* Form5;
