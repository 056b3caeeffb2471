// Members of LibRaw that the compressed X-Trans binding calls. LibRaw exports them but its
// installed headers leave their declarations out; this file is read inside LibRaw's class
// when XtransCompressed.cpp includes <libraw/libraw.h>.
public:
void parse_fuji_compressed_header();
void fuji_compressed_load_raw();
