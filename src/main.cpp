#include "app/main_loop.h"

int main() {
    return runGame();
}
END_OF_MAIN()
