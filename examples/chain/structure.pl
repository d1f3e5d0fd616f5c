#!/usr/bin/perl
# Plays the structural package for rigid-body motions: writes the displacement files that a POST-VOR run of
# job JOB reads, for a body of NODES nodes.
#  - JOB.vecux, JOB.vecuy, JOB.vecuz: one record per load case, in the order of the command file. Load case 1
#    (the radiation case) moves every node by UZ metres along z; load case 2 (the plane wave of 1 Pa along +z)
#    by UW metres along the wave's travel, +z. A record is the x (y, z) displacement of every node in node
#    order as single-precision complex values (real part, imaginary part: 4-byte little-endian floats),
#    framed by its length in bytes (8 x NODES) as a 4-byte integer before and after, the layout of an
#    unformatted sequential Fortran file.
#  - JOB.uxmono, JOB.uymono, JOB.uzmono: direct access without framing, records of NODES double-precision
#    complex values (16 x NODES bytes): a header record (not read), then one record per monostatic direction,
#    THETA... in degrees at PHI 0, in the order of the diagram. The wave of a monostatic direction has the
#    amplitude 1e-6 Pa and travels towards the body, along -(sin THETA, 0, cos THETA); the solver takes the
#    radiation of these records OFF the rigid body's pressure, where it adds that of VECUX, VECUY, VECUZ. So
#    the record holds MINUS the motion under that wave: a body moving by UW metres along the travel of a wave
#    of 1 Pa writes -1e-6 x UW times the travel direction.
# UW = 0 holds the structure still under the waves (the rigid body).
#
#   perl structure.pl JOB NODES UZ UW THETA...
use strict;
use warnings;

my ($job, $nodes, $uz, $uw, @thetas) = @ARGV;
die "usage: perl structure.pl JOB NODES UZ UW THETA...\n" unless defined $uw;
my $pi = 4.0 * atan2(1.0, 1.0);
my %axis = ('x' => 0, 'y' => 1, 'z' => 2);
for my $c ('x', 'y', 'z') {
    my @case = ($c eq 'z' ? $uz : 0.0, $c eq 'z' ? $uw : 0.0);
    my $bytes = 8 * $nodes;
    open(my $f, '>:raw', "$job.vecu$c") or die "$job.vecu$c: $!\n";
    print $f pack('l<', $bytes), pack('f<f<', $_, 0.0) x $nodes, pack('l<', $bytes) for @case;
    close($f) or die "$job.vecu$c: $!\n";
    open(my $m, '>:raw', "$job.u${c}mono") or die "$job.u${c}mono: $!\n";
    print $m pack('d<d<', 0.0, 0.0) x $nodes;
    for my $theta (@thetas) {
        my $t = $theta * $pi / 180.0;
        my @travel = (-sin($t), 0.0, -cos($t));
        print $m pack('d<d<', -1.0e-6 * $uw * $travel[$axis{$c}], 0.0) x $nodes;
    }
    close($m) or die "$job.u${c}mono: $!\n";
}
