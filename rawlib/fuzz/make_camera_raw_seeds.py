#!/usr/bin/env python3
"""Writes the camera raw fuzz seeds: one small uncompressed CFA TIFF per maker, under a model LibRaw
reads as that camera. Usage: make_camera_raw_seeds.py OUTPUT_FOLDER"""
import struct, sys
def tiff(make, model, w, h, bps=16, comp=1, cfa=(0,1,1,2), extra=[], data=None, le=True):
    E = '<' if le else '>'
    if data is None:
        data = bytes(w*h*bps//8)
    entries = []
    strings = b''
    base = 8
    # layout: header, IFD, then strings, then data
    tags = [(254,4,1,0),(256,4,1,w),(257,4,1,h),(258,3,1,bps),(259,3,1,comp),(262,3,1,32803),
            (271,2,make),(272,2,model),(273,4,1,'DATA'),(277,3,1,1),(278,4,1,h),(279,4,1,len(data)),
            (33421,3,2,(2,2)),(33422,1,4,cfa)] + extra
    tags.sort(key=lambda t:t[0])
    n=len(tags)
    ifdsize = 2+12*n+4
    blob = b''; blobat = base+ifdsize
    out=[]
    for t in tags:
        tag,typ = t[0],t[1]
        if typ==2:
            s=t[2].encode()+b'\0'
            if len(s)<=4: out.append((tag,typ,len(s),s.ljust(4,b'\0')))
            else:
                out.append((tag,typ,len(s),struct.pack(E+'I',blobat+len(blob)))); blob+=s+(b'\0' if len(s)%2 else b'')
        else:
            cnt,val=t[2],t[3]
            if val=='DATA': out.append((tag,typ,cnt,'DATA')); continue
            if isinstance(val,tuple):
                fmt={1:'B',3:'H',4:'I'}[typ]; b=struct.pack(E+fmt*len(val),*val)
            else:
                fmt={1:'B',3:'H',4:'I'}[typ]; b=struct.pack(E+fmt,val)
            if len(b)<=4: out.append((tag,typ,cnt,b.ljust(4,b'\0')))
            else: out.append((tag,typ,cnt,struct.pack(E+'I',blobat+len(blob)))); blob+=b
    dataat = blobat+len(blob)
    f = (b'II*\0' if le else b'MM\0*')+struct.pack(E+'I',8)+struct.pack(E+'H',n)
    for tag,typ,cnt,b in out:
        if b=='DATA': b=struct.pack(E+'I',dataat)
        f+=struct.pack(E+'HHI',tag,typ,cnt)+b
    f+=struct.pack(E+'I',0)+blob+data
    return f
import os
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
cameras = [("NIKON CORPORATION", "NIKON D3", "d3.nef"), ("PENTAX Corporation", "PENTAX K10D", "k10d.pef"),
           ("SONY", "DSLR-A100", "a100.arw"), ("Canon", "Canon EOS 5D Mark II", "5d2.cr2"),
           ("SAMSUNG", "NX100", "nx100.srw"), ("OLYMPUS IMAGING CORP.", "E-3", "e3.orf"),
           ("Panasonic", "DMC-GH1", "gh1.rw2")]
for make, model, name in cameras:
    w, h = 32, 24
    data = b''.join(struct.pack('<H', (x * 97 + y * 131) % 4096) for y in range(h) for x in range(w))
    with open(os.path.join(out, name), 'wb') as f:
        f.write(tiff(make, model, w, h, data=data))
