#!/usr/bin/env python3
"""The fern orbit in exact rational arithmetic, rounded to a 64-bit mantissa after every operation
and to 53 bits when a coordinate is stored: an independent model of the extended-precision
iteration, with its own MT19937. Prints the orbit from a seed as hex doubles, one point a line.

Usage: exact_model.py SEED COUNT   (about a minute per 60,000 points)
"""
from fractions import Fraction as F
import math, sys
def rnd(v, p):
    if v == 0: return F(0)
    s = -1 if v < 0 else 1; v = abs(v)
    e = math.floor(math.log2(v.numerator) - math.log2(v.denominator))
    # fix e so that 2^e <= v < 2^(e+1)
    while F(2)**e > v: e -= 1
    while F(2)**(e+1) <= v: e += 1
    q = v / F(2)**(e - p + 1)
    n = q.numerator // q.denominator; r = q - n
    if r > F(1,2) or (r == F(1,2) and n % 2 == 1): n += 1
    return s * n * F(2)**(e - p + 1)
X = lambda s: rnd(F(s), 64)
D = lambda s: rnd(F(s), 53)
def mt(seed):
    st=[seed & 0xffffffff]
    for i in range(1,624): st.append((1812433253*(st[-1]^(st[-1]>>30))+i)&0xffffffff)
    idx=624
    while True:
        if idx>=624:
            for i in range(624):
                y=(st[i]&0x80000000)|(st[(i+1)%624]&0x7fffffff)
                st[i]=st[(i+397)%624]^(y>>1)^(0x9908b0df if y&1 else 0)
            idx=0
        y=st[idx]; idx+=1
        y^=y>>11; y^=(y<<7)&0x9d2c5680; y^=(y<<15)&0xefc60000; y^=y>>18
        yield y
def step(x, y, r, p=64):
    c = (lambda s: rnd(F(s), p))
    R = lambda v: rnd(v, p)
    if r <= c('0.85'):   a,b,cc,d,e,f = c('0.84'),c('-0.045'),c('0.045'),c('0.86'),0,c('1.6')
    elif r <= c('0.92'): a,b,cc,d,e,f = D('0.25'),c('-0.26'),c('0.23'),D('0.25'),0,c('1.6')
    elif r <= c('0.99'): a,b,cc,d,e,f = c('-0.135'),c('0.28'),c('0.26'),c('0.245'),0,c('0.44')
    else: return F(0), rnd(R(c('0.16')*y), 53)
    nx = R(R(a*x) + R(b*y)) + e
    ny = R(R(R(cc*x) + R(d*y)) + f)
    return rnd(nx,53), rnd(ny,53)
if __name__ == '__main__':
    seed=int(sys.argv[1]); n=int(sys.argv[2])
    g=mt(seed); x,y=F(1),F(0); xd,yd=F(1),F(0); diff=0
    for i in range(n):
        r=F(next(g), 2**32)
        x,y=step(x,y,r); xd,yd=step(xd,yd,r,53)
        if (x,y)!=(xd,yd) and not diff: diff=i+1
        print(float(x).hex(), float(y).hex())
    print("first difference from all-double at point", diff, file=sys.stderr)
