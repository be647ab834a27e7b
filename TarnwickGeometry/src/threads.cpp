// What the tests ask of the threads (threads.h).
#include "geometry.h"
#include "threads.h"

int threads_running() { return threads::running().load(); }
