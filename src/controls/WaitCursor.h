// The busy cursor as the application's override cursor.
#pragma once

#include "db/ConnectionCheck.h"

class WaitCursor : public BusyCursor {
public:
    void show() override;
    void restore() override;
};
