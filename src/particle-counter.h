/*
** particle-counter — the number of non-empty field cells.
** Uniform clean sectors are counted whole, without reading their cells; the
** border is never counted.
*/
#ifndef TUMBLEGRIT_PARTICLE_COUNTER_H
#define TUMBLEGRIT_PARTICLE_COUNTER_H

/* Cells of the field whose element is not nothing; a cell whose element
   index is ELEMENTS_MAX or more asserts "index < ELEMENTS_MAX". */
int sandbox_particles_count(void);

#endif
