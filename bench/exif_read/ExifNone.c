/* Does nothing: a C program linked static, the floor of starting any
   program on this machine, against which the readers' programs are shown. */

int main(void) { return 0; }
