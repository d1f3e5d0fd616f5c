#!/usr/bin/perl
# Plays the structural package for a rigid-body motion: writes the displacement files JOB.vecux,
# JOB.vecuy and JOB.vecuz that a POST-VOR run of job JOB reads, for a body of NODES nodes whose every node
# moves by UZ (metres, real) along z. Each file holds one record per load case (here one); a record is
# the x (y, z) displacement of every node in node order as single-precision complex values (real part,
# imaginary part: 4-byte little-endian floats), framed by its length in bytes (8 x NODES) as a 4-byte
# integer before and after, the layout of an unformatted sequential Fortran file.
#
#   perl structure.pl JOB NODES UZ
use strict;
use warnings;

my ($job, $nodes, $uz) = @ARGV;
die "usage: perl structure.pl JOB NODES UZ\n" unless defined $uz;
for my $c ('x', 'y', 'z') {
    my $u = $c eq 'z' ? $uz : 0.0;
    my $bytes = 8 * $nodes;
    open(my $f, '>:raw', "$job.vecu$c") or die "$job.vecu$c: $!\n";
    print $f pack('l<', $bytes), pack('f<f<', $u, 0.0) x $nodes, pack('l<', $bytes);
    close($f) or die "$job.vecu$c: $!\n";
}
