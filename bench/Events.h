// The events of the window handled until none is left: what the user waits for after a key
// ends only when the window has nothing more to do (its paint and flush included).
#pragma once

void drainEvents();
