/*
** particle-counter — the number of non-empty field cells.
** Uniform clean sectors are counted whole, without reading their cells.
*/
#ifndef TUMBLEGRIT_PARTICLE_COUNTER_H
#define TUMBLEGRIT_PARTICLE_COUNTER_H

int sandbox_particles_count(void);

#endif
