/*
 * Process entry point; all the work happens inside run(), which is declared as never returning.
 */
#include "app/run.hpp"

int main()
{
    norvek::app::run();
}
